// The hardcopy facility's devices in the page: a printout, or a saved file,
// is offered as a download under the name its file would have had, and there
// is no spooler program to start.

#include <emscripten.h>
#include <sys/stat.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/printing/hardcopy.h"

// The page's side, in web/page.js.
EM_JS(void, page_download, (const char* name, const void* bytes, int size),
      { Module.page.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size)); });

namespace endplate::platform {

namespace {

bool file_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Whether the folder that would hold the printout's file is there.
bool folder_exists(const std::string& path) {
    struct stat info {};
    return ::stat(folder_of(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string base_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The page is collected and offered when finished, so that a retry or a halt
// offers nothing. A copy stays in the page's file system, so that numbered
// printouts count on as they do on a disk.
class DownloadSink final : public OutputSink {
public:
    DownloadSink(std::string pattern, bool numbered) : pattern_(std::move(pattern)), numbered_(numbered) {}

    std::ptrdiff_t write(std::span<const std::uint8_t> bytes, std::chrono::milliseconds) override {
        page_.insert(page_.end(), bytes.begin(), bytes.end());
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    bool restart() override {
        page_.clear();
        return true;
    }
    Finish finish(std::chrono::milliseconds) override {
        std::string name = pattern_;
        if (numbered_) {
            for (int n = 1;; ++n) {
                if (n == 1000000) return Finish::Failed;
                name = numbered_name(pattern_, n);
                if (!file_exists(name)) break;
            }
        }
        if (!write_file(name, page_, nullptr)) return Finish::Failed;
        page_download(base_name(name).c_str(), page_.data(), static_cast<int>(page_.size()));
        page_.clear();
        name_ = name;
        return Finish::Done;
    }
    void abort() override { page_.clear(); }

    // The name the page took when it was finished.
    const std::string& name() const { return name_; }

private:
    std::string pattern_;
    bool numbered_;
    std::vector<std::uint8_t> page_;
    std::string name_;
};

}  // namespace

std::unique_ptr<OutputSink> open_device(const HardcopyProfile& profile) {
    switch (profile.device_kind) {
    case DeviceKind::Spooler:
        // A page cannot start a program.
        return nullptr;
    case DeviceKind::File:
    case DeviceKind::Numbered:
        if (profile.device.empty() || !folder_exists(profile.device)) return nullptr;
        return std::make_unique<DownloadSink>(profile.device, profile.device_kind == DeviceKind::Numbered);
    }
    return nullptr;
}

// As a printout: offered as a download, with a copy kept in the page's file
// system for the numbering.
std::optional<std::string> write_numbered_file(std::string_view pattern, std::span<const std::uint8_t> bytes,
                                               std::string* reason) {
    if (pattern.empty()) {
        if (reason != nullptr) *reason = "no file name";
        return std::nullopt;
    }
    DownloadSink sink(numbered_pattern_in_output_folder(pattern), /*numbered=*/true);
    if (write_page(sink, bytes, PrintDialog{}) != PrintOutcome::Printed) {
        if (reason != nullptr) *reason = "cannot write a file in the page";
        return std::nullopt;
    }
    return sink.name();
}

std::optional<std::string> write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                                          std::string* reason, bool* taken) {
    const std::string name = numbered_pattern_in_output_folder(path);
    const bool in_use = file_exists(name);
    if (taken != nullptr) *taken = in_use;
    if (in_use) {
        if (reason != nullptr) *reason = "the name is taken";
        return std::nullopt;
    }
    // A failed write leaves nothing under the name.
    if (!write_file(name, bytes, reason)) return std::nullopt;
    page_download(base_name(name).c_str(), bytes.data(), static_cast<int>(bytes.size()));
    return name;
}

}  // namespace endplate::platform
