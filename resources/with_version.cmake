# Writes the simulator's description with the program's version in place of
# @PROJECT_VERSION@ (the title of the information panel shows it), and copies
# the pictures it names beside it.
#   cmake -DDESCRIPTION=zel.json -DOUT_DIR=dir -DPROJECT_VERSION=0.3.0 -DPICTURES="a.pcx;b.pcx" -P with_version.cmake
get_filename_component(name ${DESCRIPTION} NAME)
configure_file(${DESCRIPTION} ${OUT_DIR}/${name} @ONLY)
foreach(picture IN LISTS PICTURES)
  configure_file(${picture} ${OUT_DIR} COPYONLY)
endforeach()
