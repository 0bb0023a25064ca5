/* stb_image_write's implementation for the fuzz build (the app links Debian's libstb). */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
