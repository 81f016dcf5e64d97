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
