#pragma once

// Registers every platform service with the App library's registry. Each registration is
// attempted on its own; a failure is printed and does not stop the others.
void registerPlatformServices();
