/*
 * Fills the settings record from the build's constants as it is constructed; fields not set here
 * keep the defaults of their declarations, and GameConfig::applySettings can overwrite many of
 * them later.
 */
#include "shell/appconfig.h"

#include "shell/build_settings.h"
#include "shell/utilities.h"

namespace game {

// Package and publisher are escaped because each becomes part of a query value.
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
    promotions.url = build::kPromotionUrl;
    promotions.key = std::string(build::kStorePackage) + "_google";
    promotions.log_pr = build::kLogPrUrl;
    promotions.log_error = build::kLogErrorUrl;
    adkeys.appid = build::kAdAppId;
    adkeys.banner_id = build::kAdBannerId;
    adkeys.interstitial_id = build::kAdInterstitialId;
    adkeys.adtoshow = build::kAdToShow;
    // Only the exact text "true" turns test mode on; other text, "TRUE" included, leaves it off.
    adkeys.testmode = std::string(build::kAdTestMode) == "true";
    adprovider = build::kAdProvider;
}

}  // namespace game
