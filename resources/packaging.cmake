# Packaging (CPack) settings; filled in with the desktop integration.
