#pragma once

// Makes the terminal's built-in files (definitions, logo) reachable under ":/".
void registerQuillixResources();
