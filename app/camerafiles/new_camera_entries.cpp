/*
 * Checks the wizard's entries and turns them into file values, keeping no state. dottedAddress
 * does no checking of its own, so firstBadOctet has to return -1 for the same boxes first.
 */
#include "app/camerafiles/new_camera_entries.h"

#include "app/core/text_helpers.h"

#include <QStringList>

namespace app::core::new_camera {

int firstBadOctet(const AddressBoxes& boxes)
{
    for (int i = 0; i < 4; ++i) {
        const QString& text = boxes[static_cast<std::size_t>(i)];
        // The boxes take three digits; more could only come from code.
        if (text.isEmpty() || text.size() > 3 || !IsAllDigits(text))
            return i;
        const int value = text.toInt();
        if (value > 255 || (i == 3 && (value == 0 || value == 255)))
            return i;
    }
    return -1;
}

QString dottedAddress(const AddressBoxes& boxes)
{
    QStringList parts;
    for (const QString& box : boxes)
        parts.append(QString::number(box.trimmed().toInt()));
    return parts.join(QLatin1Char('.'));
}

QString recordingPath(const QString& folder, const QString& name)
{
    // An empty folder also gets the slash: "" and "Gate" give "/Gate".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

int modelTextKey(int type)
{
    switch (type) {
    case 0:
    case 2:
        return 7;
    case 1:
        return 6;
    case 3:
        return 8;
    case 11:
        return 12;
    case 13:
        return 10;
    case 20:
        return 11;
    default:
        return 9;
    }
}

}  // namespace app::core::new_camera
