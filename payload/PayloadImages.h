// The two images that the installer carries: the application as one gzip member
// and the driver setup program as it is. Both live in read-only data and are
// read in place; their sizes come from the build, never from the data.
#pragma once

#include <cstdint>

namespace payload
{
// Defined by the build beside the images, from the same inputs.
// Size of the gzip member of the application.
extern const std::int32_t kApplicationImageSize;
// Size of the application once inflated (the gzip trailer's ISIZE).
extern const std::uint32_t kApplicationSize;
// Size of the driver setup program.
extern const std::uint32_t kDriverSetupImageSize;
// CRC-32 of the driver setup program.
extern const std::uint32_t kDriverSetupImageCrc32;
} // namespace payload

extern "C" const unsigned char velk_application_image[];
extern "C" const unsigned char velk_driver_setup_image[];
// Just past the driver setup image, for its length check.
extern "C" const unsigned char velk_driver_setup_image_end[];
