# Addresses and keys of the outside services. All empty by default: an empty value turns
# its service off, and then no request leaves the machine.
include(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cmake)

set(SABLEFIN_ANALYTICS_COLLECT_URL "" CACHE STRING "Analytics collection endpoint (HTTP collection interface)")
set(SABLEFIN_ANALYTICS_MEASUREMENT_ID "" CACHE STRING "Analytics measurement id")
set(SABLEFIN_ANALYTICS_API_SECRET "" CACHE STRING "Analytics API secret")
set(SABLEFIN_CRASHLYTICS_DSN "" CACHE STRING "DSN that receives the fatal errors recorded by the error hooks")
set(SABLEFIN_SENTRY_DSN "" CACHE STRING "DSN that receives the crash-report events of compression failures")
option(SABLEFIN_CRASH_REPORT_SEND_PII "Send the user name and let the server keep the IP address with crash reports" OFF)
set(SABLEFIN_UPDATE_FEED_URL "" CACHE STRING "Address of the update feed (appcast.xml)")
set(SABLEFIN_SUPABASE_URL "" CACHE STRING "Address of the feedback backend project")
set(SABLEFIN_SUPABASE_ANON_KEY "" CACHE STRING "Public anonymous key of the feedback backend")
set(SABLEFIN_SERVICE_TIMEOUT_MS "20000" CACHE STRING "Longest silence of a service transfer before it is abandoned, in ms")

sablefin_check_setting(SABLEFIN_SERVICE_TIMEOUT_MS "^[1-9][0-9]*$" "a positive number of milliseconds")

if(SABLEFIN_CRASH_REPORT_SEND_PII)
  set(SABLEFIN_CRASH_REPORT_SEND_PII_VALUE true)
else()
  set(SABLEFIN_CRASH_REPORT_SEND_PII_VALUE false)
endif()

sablefin_settings_header(AppLogic ${CMAKE_CURRENT_LIST_DIR}/ServiceBuildSettings.hpp.in
  core/services/ServiceBuildSettings.hpp)

find_package(Qt6 REQUIRED COMPONENTS Network)
find_package(QCoro6 REQUIRED COMPONENTS Network)
target_link_libraries(AppLogic PUBLIC Qt6::Network QCoro6::Network)
