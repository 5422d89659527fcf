# What the About and privacy pages say about the maker; the build supplies them.
include(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cmake)

set(SABLEFIN_WEBSITE_URL "https://sablefin.app" CACHE STRING "The maker's web site (an https address)")
set(SABLEFIN_SUPPORT_EMAIL "support@sablefin.app" CACHE STRING "The support mail address")
set(SABLEFIN_COPYRIGHT_LINE "© 2026 Sablefin. All rights reserved." CACHE STRING "The About page's copyright line")
set(SABLEFIN_CREDIT_LINE "Made with care by the Sablefin team" CACHE STRING "The About page's credit line")
set(SABLEFIN_TECHNOLOGY_LINE "Built with Qt 6 and C++; the compression engine uses libdeflate, libwebp, libavif and mozjpeg" CACHE STRING "The About page's technology line")
set(SABLEFIN_SPEED_FEATURE_TEXT "A native engine compresses on every processor core" CACHE STRING "The text of the \"Lightning Fast\" feature")

sablefin_check_setting(SABLEFIN_WEBSITE_URL "^https://[^/]+" "an https address")
sablefin_settings_header(App ${CMAKE_CURRENT_LIST_DIR}/AboutBuildSettings.hpp.in
  features/settings/screens/AboutBuildSettings.hpp)
