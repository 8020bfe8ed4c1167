# The floors of the program, lowest first. A folder of src/ may use the folders on the floors
# beneath its own and nothing else: not a folder beside it, not one above. Its ui/ part may use
# its own folder, the folders beneath and their ui/ parts; no folder's core uses a ui/ part.
# Read by src/CMakeLists.txt, which links each folder's library only to folders beneath it, and
# by cmake/CheckFloors.cmake, which holds every include to this order.
set(KL_FLOORS
    "platform"
    "formats"
    "scsi status"
    "vdrive recording isobuilder devinfo"
    "layout"
    "browser"
    "explorer"
    "shell"
    "app")
# Files outside a ui/ folder that belong to the windows all the same.
set(KL_WINDOW_FILES "app/gui_main.cpp")

# Sets <out> to the floor number of <folder>, or to -1 when it stands on none.
function(kl_floor_of folder out)
  set(number 0)
  foreach(floor IN LISTS KL_FLOORS)
    string(REPLACE " " ";" folders "${floor}")
    if(folder IN_LIST folders)
      set(${out} ${number} PARENT_SCOPE)
      return()
    endif()
    math(EXPR number "${number} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Links <target> to the library of each folder of src/ whose headers <source> includes: the
# one-file programs (benchmarks, tools, fuzz targets) are built from what they use and no more.
function(kl_link_included target source)
  file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
  set(libraries)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z_]+)/.*$" "\\1" folder "${line}")
    if(TARGET kl_${folder})
      list(APPEND libraries kl_${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  target_link_libraries(${target} PRIVATE ${libraries})
  # A new include changes what the program links.
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${source}")
endfunction()
