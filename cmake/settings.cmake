# Product settings that a studio changes at build time, never in the code.
set(QO_SUPPORT_EMAIL "support@example.com" CACHE STRING "Support address shown by the launcher")
set(QO_UPDATE_BASE_URL "https://update.example.com" CACHE STRING "Built-in update server base address")
