#include "shell/appconfig.h"

#include "shell/build_settings.h"
#include "shell/utilities.h"

namespace game {

AppConfig::AppConfig()
    : company(build::kCompany),
      url(build::kUrl),
      email(build::kEmail),
      fbpage(build::kFbPage),
      tpage(build::kTPage),
      rateurl(std::string("market://details?id=") + queryEscaped(build::kStorePackage)),
      otherappurl(std::string("market://search?q=pub:") + queryEscaped(build::kPublisher)) {
    options.iosAppId = build::kIosAppId;
    options.nookEan = build::kNookEan;
    // The addresses the game connects to start empty: the window and the
    // player's page take the build's (GameConfig::useBuildAddresses).
    promotions.key = std::string(build::kStorePackage) + "_google";
    adkeys.appid = build::kAdAppId;
    adkeys.banner_id = build::kAdBannerId;
    adkeys.interstitial_id = build::kAdInterstitialId;
    adkeys.adtoshow = build::kAdToShow;
    adkeys.testmode = std::string(build::kAdTestMode) == "true";
    adprovider = build::kAdProvider;
}

}  // namespace game
