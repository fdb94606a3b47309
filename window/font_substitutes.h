// The design's faces "MS Sans Serif" and "Arial" are Windows fonts. On Linux both are mapped to
// Liberation Sans, which has Arial's metrics, so every text of the design keeps within its box.
#pragma once

void InstallFontSubstitutes();
