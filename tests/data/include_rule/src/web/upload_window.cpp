#include "web/upload_window.h"
