#include "qtservices.h"
