# Debian packages made by CPack from the install rules of an existing build (scripts/package):
#   libdoc2     the shared library (its soname file and real file only)
#   libdoc-dev  headers, libdoc.so, doc.pc and the CMake package
#   catenix     the editor with its data, desktop entry and icons, and presetmerge
# The scripts in packaging/debian add what Debian policy asks of the packages that CPack alone
# does not give.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME catenix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Catenix developers <catenix@example.org>")
set(CPACK_DEBIAN_PACKAGE_SOURCE catenix)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# One package per component, except that the editor and presetmerge go together.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENTS_ALL runtime development editor tools)
set(CPACK_COMPONENT_EDITOR_GROUP catenix)
set(CPACK_COMPONENT_TOOLS_GROUP catenix)

set(doc_same_version "libdoc2 (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libdoc2)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "chain preset documents and preset merging (library)
doc reads and writes the preset files of a controller program for two-output
signal generators: chain presets of child presets with an undo history, every
setting over a selection of children, and merging, listing and converting of
presets. This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libdoc-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${doc_same_version}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "chain preset documents and preset merging (development files)
doc reads and writes the preset files of a controller program for two-output
signal generators. This package holds the C headers of its document and merge
interfaces, the link to the library, a pkg-config file and a CMake package.")

# The editor's other dependencies (Qt, the C and C++ runtimes) are computed by dpkg-shlibdeps,
# which reads libdoc.so.2 from the build tree.
set(CPACK_DEBIAN_CATENIX_PACKAGE_NAME catenix)
set(CPACK_DEBIAN_CATENIX_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_CATENIX_PACKAGE_DEPENDS "${doc_same_version}")
set(CPACK_DEBIAN_CATENIX_PACKAGE_SHLIBDEPS ON)
get_target_property(doc_build_dir doc BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${doc_build_dir})
set(CPACK_DEBIAN_CATENIX_DESCRIPTION "chain preset editor for two-output signal generators
Catenix builds and edits chain presets, the files in which a controller program
for two-output signal generators keeps child presets to run one after the
other: it imports, reorders and bulk-edits children, shows how long a chain
runs and undoes anything. presetmerge merges, lists and converts presets from
the command line.")

# Scripts that CPack runs on the staged trees and on the finished packages.
set(CPACK_DOC_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_DOC_DEBIAN_DIR}/prebuild.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CPACK_DOC_DEBIAN_DIR}/postbuild.cmake)

include(CPack)
