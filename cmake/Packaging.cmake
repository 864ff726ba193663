# `make package`: the Debian package the update window downloads and hands
# to the desktop's installer, so its file name is the one the update code
# builds (UpdateService::fileName).
set(ZUVO_PACKAGE_MAINTAINER "Brontell Labs <packages@${ZUVO_DOWNLOAD_HOST}>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zuvo-pdf-desk)
set(CPACK_PACKAGE_VENDOR "Brontell Labs")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME "ZuvoPDFDesk-Setup-${PROJECT_VERSION}.deb")
# The build number is part of the package version: a rebuild of one version,
# offered as an update, must install over the older one. The "-1" revision
# makes it a packaged (not a native) version, whose changelog Debian names
# changelog.Debian.gz; 1.7.0+14-1 still sorts after 1.7.0+13.
set(ZUVO_PACKAGE_VERSION "${PROJECT_VERSION}+${ZUVO_BUILD_NUMBER}-1")
set(CPACK_DEBIAN_PACKAGE_VERSION "${ZUVO_PACKAGE_VERSION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZUVO_WEB_BASE}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "PDF toolbox: view, edit and convert PDF files
Zuvo PDF Desk opens, views, searches, prints, fills and edits PDF files and
offers tools to merge, split, compress, protect, convert and recognise text,
all on your own machine, in English and Spanish.")

# Installed under /usr through DESTDIR, so the paths written at install time
# (the thumbnailer entry) name /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Shared libraries: dpkg-shlibdeps. Below: what the program loads by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ZUVO_RUNTIME_DEPENDS
    # the QML modules the views import, and the ones those import
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
    qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-shapes
    qml6-module-qt5compat-graphicaleffects
    qt6-image-formats-plugins # TIFF and WebP pictures
    qt6-translations-l10n # Qt's own dialogs in Spanish
    tesseract-ocr-eng tesseract-ocr-spa # text recognition in both languages
    fonts-dejavu-core # monospace and the glyphs the bundled fonts lack
    xdg-utils) # opens folders, links, e-mail and the downloaded update
list(JOIN ZUVO_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Optional: web page to PDF, and a sign-in that outlives the session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium-headless-shell | chromium, gnome-keyring | kwalletmanager")

include(cmake/DebianDocs.cmake)

include(CPack)
