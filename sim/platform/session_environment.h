#pragma once
#include <cstdio>

// True when stream is a terminal, where a progress line may rewrite itself.
bool Is_Terminal(std::FILE* stream);

// Points XDG_RUNTIME_DIR at a private folder of this user when it is unset, as Qt would do
// itself with a warning on standard error.
void Ensure_Runtime_Folder();
