# Installs the build into a fresh prefix and checks that the program, its desktop
# entry and its icon land where a Linux desktop looks for them.
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(file bin/nocturo share/applications/nocturo.desktop
             share/icons/hicolor/32x32/apps/nocturo.png share/icons/hicolor/64x64/apps/nocturo.png
             share/icons/hicolor/128x128/apps/nocturo.png
             share/metainfo/org.nocturo.nocturo.metainfo.xml share/man/man1/nocturo.1)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND desktop-file-validate "${prefix}/share/applications/nocturo.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "desktop entry: ${said}")
endif()
execute_process(COMMAND appstreamcli validate --no-net
                        "${prefix}/share/metainfo/org.nocturo.nocturo.metainfo.xml"
                RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "metainfo: ${said}")
endif()
file(REMOVE_RECURSE "${prefix}")
message(STATUS "installed: program, desktop entry, icons, metainfo, manual page")
