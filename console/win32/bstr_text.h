// The reader's texts (UTF-8, in practice ASCII) as the BSTRs that COM interfaces hand out.
#pragma once

#include <windows.h>

// COM's declarations, which WIN32_LEAN_AND_MEAN leaves out of windows.h.
#include <ole2.h>

#include <string_view>

namespace console {

// A new BSTR the caller frees (or hands to a caller who will); null only when out of memory.
inline BSTR NewBstr(std::string_view text) {
  const int size = static_cast<int>(text.size());
  const int wide = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  const BSTR made = SysAllocStringLen(nullptr, static_cast<UINT>(wide));
  if (made != nullptr && wide > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, made, wide);
  return made;
}

}  // namespace console
