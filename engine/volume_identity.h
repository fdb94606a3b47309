// Which volume a folder is on, as the system names it where the card can be told again after
// it was taken out and put back: the UUID or label that udev links to its device.
#pragma once

#include <string>
#include <sys/types.h>

// "uuid:…" or "label:…" of the mounted file system on `device`; empty if none is known.
std::string VolumeOf(dev_t device);
