# What `cmake --install` lays out: libdoc with its headers, pkg-config file and CMake package, the
# presetmerge tool, and Catenix with its help page and base presets.
#
# Catenix finds "catenix_help" and "Preset Collections" beside its executable, so the program lives
# in <libdir>/catenix together with both folders, and <bindir>/Catenix is a relative symlink to it
# (the toolkit resolves the link when it asks for the executable's folder). Every path written
# into the installed files is relative, so an installed tree can be moved or installed with
# --prefix into any folder and still finds its library and data.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DOC_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(DOC_HEADER_SUBDIR doc)
set(DOC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/doc)
set(CATENIX_DIR ${CMAKE_INSTALL_LIBDIR}/catenix)

# An $ORIGIN-based run path from an installed folder to the library folder.
function(doc_origin_rpath out from_dir)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(${out} "${CMAKE_INSTALL_LIBDIR}" PARENT_SCOPE)
        return()
    endif()
    file(RELATIVE_PATH rel /root/${from_dir} /root/${CMAKE_INSTALL_LIBDIR})
    string(REGEX REPLACE "/$" "" rel "${rel}")
    if(rel STREQUAL "")
        set(${out} "$ORIGIN" PARENT_SCOPE)
    else()
        set(${out} "$ORIGIN/${rel}" PARENT_SCOPE)
    endif()
endfunction()

# --- the library -----------------------------------------------------------------------------
# The build tree hands users the source folders (internals included); an installed package hands
# them the installed headers only.
get_target_property(doc_build_includes doc INTERFACE_INCLUDE_DIRECTORIES)
set_property(TARGET doc PROPERTY INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${doc_build_includes}>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${DOC_HEADER_SUBDIR}>")

install(TARGETS doc EXPORT docTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)

# doc_export.h only goes along if an exported header depends on it.
set(doc_headers ${PROJECT_SOURCE_DIR}/doc/include/doc.h)
if(EXISTS ${PROJECT_SOURCE_DIR}/doc/include/merge.h)
    list(APPEND doc_headers ${PROJECT_SOURCE_DIR}/doc/include/merge.h)
endif()
foreach(header ${doc_headers})
    file(READ ${header} text)
    if(text MATCHES "#include[ \t]*[\"<]doc_export\\.h")
        list(APPEND doc_headers ${PROJECT_SOURCE_DIR}/doc/include/doc_export.h)
        break()
    endif()
endforeach()
install(FILES ${doc_headers}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${DOC_HEADER_SUBDIR} COMPONENT development)

# pkg-config: prefix is found from the .pc file's own folder, so --prefix needs no reconfigure.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(DOC_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH pc_up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
    string(REGEX REPLACE "/$" "" pc_up "${pc_up}")
    set(DOC_PC_PREFIX "\${pcfiledir}/${pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(DOC_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(DOC_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
configure_file(${DOC_PACKAGING_DIR}/doc.pc.in ${PROJECT_BINARY_DIR}/packaging/doc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/doc.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# CMake package: find_package(doc) gives doc::doc.
install(EXPORT docTargets NAMESPACE doc:: DESTINATION ${DOC_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${DOC_PACKAGING_DIR}/docConfig.cmake.in
    ${PROJECT_BINARY_DIR}/packaging/docConfig.cmake INSTALL_DESTINATION ${DOC_CMAKE_DIR})
# The soname changes with the major version, so only the same major version is compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/docConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/docConfig.cmake
              ${PROJECT_BINARY_DIR}/packaging/docConfigVersion.cmake
    DESTINATION ${DOC_CMAKE_DIR} COMPONENT development)

# --- presetmerge -----------------------------------------------------------------------------
if(TARGET presetmerge)
    doc_origin_rpath(rpath ${CMAKE_INSTALL_BINDIR})
    set_target_properties(presetmerge PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS presetmerge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

# --- Catenix ---------------------------------------------------------------------------------
if(TARGET Catenix)
    doc_origin_rpath(rpath ${CATENIX_DIR})
    set_target_properties(Catenix PROPERTIES INSTALL_RPATH "${rpath}")
    install(TARGETS Catenix RUNTIME DESTINATION ${CATENIX_DIR} COMPONENT editor)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/editor/catenix_help
        DESTINATION ${CATENIX_DIR} COMPONENT editor)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/Preset Collections"
        DESTINATION ${CATENIX_DIR} COMPONENT editor FILES_MATCHING PATTERN "*.txt")

    file(RELATIVE_PATH link_target /root/${CMAKE_INSTALL_BINDIR} /root/${CATENIX_DIR}/Catenix)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
        set(link_target "${CMAKE_INSTALL_FULL_LIBDIR}/catenix/Catenix")
    endif()
    # Evaluated at install time, so --prefix and DESTDIR are honoured.
    install(CODE "
        set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
            set(bindir \"\$ENV{DESTDIR}${CMAKE_INSTALL_BINDIR}\")
        endif()
        file(MAKE_DIRECTORY \"\${bindir}\")
        message(STATUS \"Installing: \${bindir}/Catenix -> ${link_target}\")
        file(CREATE_LINK \"${link_target}\" \"\${bindir}/Catenix\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bindir}/Catenix\")
        " COMPONENT editor)

    install(FILES ${DOC_PACKAGING_DIR}/catenix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT editor)
    install(FILES ${DOC_PACKAGING_DIR}/catenix.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT editor)
    install(FILES ${DOC_PACKAGING_DIR}/catenix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT editor)
endif()

# Lets the install test tell whether these rules are part of the build.
set_property(TARGET doc PROPERTY DOC_INSTALL_RULES ON)
