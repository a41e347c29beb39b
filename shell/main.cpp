#include "shell/shell.h"

// The simulator takes no arguments.
int main() {
    endplate::ui::Kit kit;
    return endplate::shell::run(kit);
}
