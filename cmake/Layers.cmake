# Every quoted include in src/ names a folder and a header, "<folder>/<name>.h", so that
# it is found only through the include directories a library was given. A bare name or a
# path with ".." would be found beside the including file instead, and could reach a
# folder the library does not link. Angle-bracket includes are the system's. The check
# runs at each configure; the folder is read then, not watched, so that a build that has
# nothing to do stays one that says so.
function(check_layer_includes layer)
    file(GLOB_RECURSE sources
        ${CMAKE_CURRENT_SOURCE_DIR}/src/${layer}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/src/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/[A-Za-z0-9_]+\\.h\"")
                message(FATAL_ERROR "${source}: ${line}\n"
                    "an include of src/ names its folder: \"<folder>/<name>.h\"")
            endif()
        endforeach()
    endforeach()
endfunction()
