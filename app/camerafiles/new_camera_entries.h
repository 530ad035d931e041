#pragma once
// The entries of the new-camera wizard checked and turned into the values
// of a camera connection file: the four address boxes, the recording path
// of the camera and the model text of a camera type.

#include <QString>

#include <array>

namespace app::core::new_camera {

// The texts of the four address boxes, left to right.
using AddressBoxes = std::array<QString, 4>;

// The first box (0 to 3) whose text cannot be an address part, or -1 when
// all four can: a box is refused when it is empty, holds anything but the
// digits 0 to 9, is above 255, or, as the last part, is 0 or 255.
int firstBadOctet(const AddressBoxes& boxes);

// The address of four accepted boxes in dotted decimal, each part without
// leading zeros ("010" gives "10").
QString dottedAddress(const AddressBoxes& boxes);

// The camera's recording folder: `folder` and `name` joined by one "/"
// ("/" and "Gate" give "/Gate", "/rec" and "Gate" give "/rec/Gate").
QString recordingPath(const QString& folder, const QString& name);

// The key of section PROP_A that names the model of camera type `type`.
int modelTextKey(int type);

}  // namespace app::core::new_camera
