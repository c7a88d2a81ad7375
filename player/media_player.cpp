#include "media_player.h"
