# Product settings that a studio changes at build time, never in the code.
set(QO_SUPPORT_EMAIL "support@example.com" CACHE STRING "Support address shown by the launcher")
set(QO_UPDATE_BASE_URL "https://update.example.com" CACHE STRING "Built-in update server base address")
# Whether the update client takes another server address from C:\Windows\Temp\mivo_player.url.
# Any local user can write that file, and the server named there also supplies the package
# digests, so the modules in build/python never read it; the tests and the demo reach their
# servers through a test build that does (build/python-test).
option(QO_URL_OVERRIDE "Update client reads the server address override file" OFF)
# Package downloads give up when the server stalls: seconds to connect, and
# seconds for each wait for data (not for the whole transfer).
set(QO_PACKAGE_CONNECT_TIMEOUT "10" CACHE STRING "Package download: seconds allowed to connect")
set(QO_PACKAGE_READ_TIMEOUT "60" CACHE STRING "Package download: seconds allowed for each wait for data")

# A build for players: the shipping programs and modules only (no test programs, fixtures or test
# builds), and only with the studio's own settings. Each setting still at a value that must never
# reach a player is collected (qo_release_needs) and named in one configure error
# (qo_release_check), so that one run tells the studio everything it has left to set.
option(QO_RELEASE "Build for players: shipping programs and modules only, studio settings required" OFF)

function(qo_release_needs text)
  set_property(GLOBAL APPEND PROPERTY QO_RELEASE_MISSING "${text}")
endfunction()

function(qo_release_check)
  get_property(missing GLOBAL PROPERTY QO_RELEASE_MISSING)
  if(QO_RELEASE AND missing)
    list(JOIN missing "\n  - " text)
    message(FATAL_ERROR "QO_RELEASE=ON: this tree still has settings that must never reach players:\n  - ${text}\n")
  endif()
endfunction()

# The example addresses (RFC 2606 reserves these domains) are nobody's update server or mailbox.
function(qo_release_needs_own_address setting)
  if("${${setting}}" MATCHES "(^|[@./])example\\.(com|net|org)([:/]|$)")
    qo_release_needs("${setting} is \"${${setting}}\", an example address: set the studio's own")
  endif()
endfunction()
