#include "stream/control/panel_artwork.h"

#include <QString>

#include <map>
#include <mutex>

// The artwork lives in a static library: nothing references its resource
// object, so the linker would drop it unless it is registered by name.
static void registerPanelArtwork()
{
    Q_INIT_RESOURCE(panel_artwork);
}

namespace stream::control {

ButtonBitmaps buttonBitmaps(int buttonId)
{
    for (const ButtonArtwork& button : kButtonArtwork)
        if (button.buttonId == buttonId)
            return button.bitmaps;
    return {artwork::kNoBitmap, artwork::kNoBitmap, artwork::kNoBitmap, artwork::kNoBitmap};
}

QImage panelBitmap(int resource)
{
    static std::once_flag registered;
    std::call_once(registered, registerPanelArtwork);

    static std::mutex lock;
    static std::map<int, QImage> loaded;
    const std::lock_guard guard(lock);
    const auto found = loaded.find(resource);
    if (found != loaded.end())
        return found->second;

    QImage image;
    if (resource >= 0) {
        // The files are palette images; the panel draws them many times a
        // second, so they are kept in the painter's native format.
        image.load(QStringLiteral(":/quimbrel/%1.png").arg(resource));
        if (!image.isNull())
            image = image.convertToFormat(QImage::Format_RGB32);
    }
    loaded.emplace(resource, image);
    return image;
}

}  // namespace stream::control
