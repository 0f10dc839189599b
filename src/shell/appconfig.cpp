#include "shell/appconfig.h"

#include "shell/build_settings.h"

namespace game {

namespace {

// A name as it may stand in an address's query: letters, digits and -._~
// as they are, every other byte as %XX ("Quillory Games" -> "Quillory%20Games").
std::string queryEscaped(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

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
}

}  // namespace game
