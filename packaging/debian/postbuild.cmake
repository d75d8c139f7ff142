# Run by CPack on the finished packages. CPack has a package of shared libraries run ldconfig from
# its own postinst and postrm scripts; Debian refreshes the loader's cache with libc's ldconfig
# trigger instead, so such a package is repacked with the trigger in place of both scripts. It is
# also marked Multi-Arch: same (its files are in the multiarch folder, or identical on every
# architecture), so that the libraries of several architectures install side by side; CPack has
# no setting for that field.
foreach(deb ${CPACK_PACKAGE_FILES})
    set(tree ${deb}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS ${tree}/DEBIAN/shlibs)
        file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
        file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
        file(CHMOD ${tree}/DEBIAN/triggers PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(READ ${tree}/DEBIAN/control control)
        if(NOT control MATCHES "(^|\n)Multi-Arch:")
            # The field joins the end of the one paragraph, before any blank line that closes it.
            string(STRIP "${control}" control)
            file(WRITE ${tree}/DEBIAN/control "${control}\nMulti-Arch: same\n")
        endif()
        execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${deb}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE ${tree})
endforeach()
