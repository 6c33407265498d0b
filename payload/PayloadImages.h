// The two images that the installer carries: the application as one gzip member
// and the driver setup program as it is. Both live in read-only data and are
// read in place; their sizes come from the build, never from the data.
#pragma once

#include "PayloadSizes.h"

extern "C" const unsigned char velk_application_image[];
extern "C" const unsigned char velk_driver_setup_image[];
// Just past the driver setup image, for its length check.
extern "C" const unsigned char velk_driver_setup_image_end[];
