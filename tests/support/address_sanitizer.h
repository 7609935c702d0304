// Whether this test program is built with AddressSanitizer, which reserves terabytes of address
// space of its own: a limit on the address space means nothing there.
#pragma once

constexpr bool IsAddressSanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}
