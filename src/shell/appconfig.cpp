#include "shell/appconfig.h"

#include "shell/build_settings.h"

namespace game {

AppConfig::AppConfig()
    : company(build::kCompany),
      url(build::kUrl),
      email(build::kEmail),
      fbpage(build::kFbPage),
      tpage(build::kTPage),
      rateurl(std::string("market://details?id=") + build::kStorePackage),
      otherappurl(std::string("market://search?q=pub:") + build::kPublisher) {
    options.iosAppId = build::kIosAppId;
    options.nookEan = build::kNookEan;
    promotions.url = build::kPromotionUrl;
    promotions.key = std::string(build::kStorePackage) + "_google";
    promotions.log_pr = build::kLogPrUrl;
    promotions.log_error = build::kLogErrorUrl;
    adkeys.appid = build::kAdAppId;
    adkeys.banner_id = build::kAdBannerId;
    adkeys.interstitial_id = build::kAdInterstitialId;
}

}  // namespace game
