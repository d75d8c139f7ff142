# Run by CPack on the staged trees (one folder per package, named after its component or group)
# before it packs them, to add what Debian asks of every package:
#   - usr/share/doc/<package>/copyright and changelog.gz;
#   - manual pages compressed;
#   - programs without a run path: the packaged library is in the loader's own folder.
set(prefix ${CPACK_PACKAGING_INSTALL_PREFIX})
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Compressed the way Debian's tools do it: best ratio, no name or time stamp inside.
function(debian_gzip from to)
    execute_process(COMMAND gzip -9nc ${from} OUTPUT_FILE ${to} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${from} failed")
    endif()
    file(CHMOD ${to} PERMISSIONS ${file_mode})
endfunction()

file(GLOB staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(tree ${staged})
    get_filename_component(name ${tree} NAME)
    string(TOUPPER ${name} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    if(NOT package)
        message(FATAL_ERROR "No package name for the staged folder ${name}")
    endif()

    set(docdir ${tree}${prefix}/share/doc/${package})
    file(MAKE_DIRECTORY ${docdir})
    file(CHMOD ${tree}${prefix}/share ${tree}${prefix}/share/doc ${docdir}
        PERMISSIONS ${file_mode} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    file(COPY_FILE ${CPACK_DOC_DEBIAN_DIR}/copyright ${docdir}/copyright)
    file(CHMOD ${docdir}/copyright PERMISSIONS ${file_mode})
    debian_gzip(${CPACK_DOC_DEBIAN_DIR}/changelog ${docdir}/changelog.gz)

    file(GLOB pages ${tree}${prefix}/share/man/man*/*)
    foreach(page ${pages})
        if(NOT page MATCHES "\\.gz$")
            debian_gzip(${page} ${page}.gz)
            file(REMOVE ${page})
        endif()
    endforeach()

    file(GLOB programs ${tree}${prefix}/bin/*)
    foreach(program ${programs})
        file(RPATH_REMOVE FILE ${program})
    endforeach()
endforeach()
