/*
 * Gives the onboarding slides as fixed values, in the order the pager shows them; each holds a
 * title, a description, a Material icon name and an accent colour used for the icon and its disc.
 */
#include "features/onboarding/screens/OnboardingSlide.hpp"

namespace app {

QList<OnboardingSlide> onboardingSlides() {
    // A new list is built on each call.
    return {
        {QStringLiteral("Private, Offline Compression"),
         QStringLiteral("Your images never leave your machine. Sablefin runs 100% locally, with an ultra-fast "
                        "compression engine built in."),
         QStringLiteral("shield"), QColor::fromRgba(0xFF2196F3)},
        {QStringLiteral("Drag & Drop Simplicity"),
         QStringLiteral("Simply drag images or entire folders into the app and get perfectly compressed variants "
                        "instantly."),
         QStringLiteral("file_download"), QColor::fromRgba(0xFF4CAF50)},
        {QStringLiteral("Automate with Watch Folders"),
         QStringLiteral("Pick folders to watch, and every image added to them is compressed automatically. A massive "
                        "time saver for designers."),
         QStringLiteral("sync"), QColor::fromRgba(0xFF673AB7)},
    };
}

}  // namespace app
