/*
 * Fills a new configuration record by running the settings table's reset over it.
 */
#include "shell/appconfig.h"

#include "shell/settings_table.h"

namespace game {

AppConfig::AppConfig() { resetSettings(gameSettings(), *this); }

}  // namespace game
