# What `cmake --install` lays out: libdoc with its headers, pkg-config file and CMake package, the
# presetmerge tool, and Catenix with its help page and base presets; each program with its manual
# page. The Debian packages (cmake/Package.cmake) are made from the same rules.
#
# Catenix finds "catenix_help" and "Preset Collections" beside its executable (the build tree) or
# in ../share/catenix from there (an installed tree). Every path written into the installed files
# is relative, so an installed tree can be moved or installed with --prefix into any folder and
# still finds its library and data.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DOC_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(DOC_HEADER_SUBDIR doc)
set(DOC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/doc)
set(CATENIX_DATADIR ${CMAKE_INSTALL_DATADIR}/catenix)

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

# --- the programs ----------------------------------------------------------------------------
doc_origin_rpath(program_rpath ${CMAKE_INSTALL_BINDIR})

# Each program's manual page carries the version it documents.
function(doc_install_manual page component)
    configure_file(${DOC_PACKAGING_DIR}/${page}.in ${PROJECT_BINARY_DIR}/packaging/${page} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${page}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

if(TARGET presetmerge)
    set_target_properties(presetmerge PROPERTIES INSTALL_RPATH "${program_rpath}")
    install(TARGETS presetmerge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    doc_install_manual(presetmerge.1 tools)
endif()

if(TARGET Catenix)
    file(RELATIVE_PATH data_from_bin /root/${CMAKE_INSTALL_BINDIR} /root/${CATENIX_DATADIR})
    if(NOT data_from_bin STREQUAL "../share/catenix")
        message(WARNING "Catenix looks its data up in ../share/catenix from its executable, "
                        "which these install folders do not give")
    endif()
    set_target_properties(Catenix PROPERTIES INSTALL_RPATH "${program_rpath}")
    install(TARGETS Catenix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT editor)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/editor/catenix_help
        DESTINATION ${CATENIX_DATADIR} COMPONENT editor)
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/Preset Collections"
        DESTINATION ${CATENIX_DATADIR} COMPONENT editor FILES_MATCHING PATTERN "*.txt")
    doc_install_manual(Catenix.1 editor)

    install(FILES ${DOC_PACKAGING_DIR}/catenix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT editor)
    install(FILES ${DOC_PACKAGING_DIR}/catenix.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT editor)
    install(FILES ${DOC_PACKAGING_DIR}/catenix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT editor)
endif()

# Lets the install test tell whether these rules are part of the build.
set_property(TARGET doc PROPERTY DOC_INSTALL_RULES ON)
