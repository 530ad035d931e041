// The main control window's panel pictures: which control each picture code
// names, and the bitmap it puts there.

#include "app/core/bitmaps.h"
#include "app/liveview/frm_Main_ControlBig.h"

#include <QLabel>
#include <QPixmap>

namespace app::liveview {

// The number is also kept on the label as a property, because a pixmap cannot tell afterwards
// which picture it came from.
void frm_Main_ControlBig::setPicture(QLabel* control, int number)
{
    control->setPixmap(QPixmap::fromImage(core::bitmapResource(number)));
    control->setProperty("pictureNumber", number);
}

// A code picks the control, and for position and pad buttons it is also the base of a run of
// pictures to which the index is added: code 1051 with index 2 puts picture 1053 on pad button 2.
// For single controls the index is ignored.
void frm_Main_ControlBig::LoadImage_ControlB(int code, int index)
{
    // The three arrays: position buttons, pad buttons and lamps.
    auto arrayElement = [index](auto& controls) -> QLabel* {
        // An index outside the array gives a null target, so the call ends without touching any
        // control.
        return index >= 0 && static_cast<std::size_t>(index) < controls.size()
            ? controls[static_cast<std::size_t>(index)]
            : nullptr;
    };
    QLabel* target = nullptr;
    int number = code;
    switch (code) {
    case 1001:
    case 1011:
    case 1091:
    case 1401:
        target = arrayElement(imgButton_Pos);
        number = code + index;
        break;
    case 1041:
    case 1051:
    case 1211:
        target = arrayElement(imgButton_Cur);
        number = code + index;
        break;
    case 1229:
    case 1230:
        target = imgCurCenter;
        break;
    case 1068:
    case 1069:
        target = pictZoomPos;
        break;
    case 1063:
    case 1064:
        // The index chooses the lamp but is not added to the number: all lamps share the same
        // pictures, 1063 and 1064.
        target = arrayElement(led);
        break;
    case 1021:
    case 1031:
        target = imgButton_Snap;
        break;
    case 1022:
    case 1032:
    case 1029:
        target = imgButton_RecStart;
        break;
    case 1023:
    case 1033:
    case 1039:
        target = imgButton_RecStop;
        break;
    case 1025:
    case 1035:
        target = imgButton_ShowCtrlS;
        break;
    case 1026:
    case 1036:
        target = imgButton_AnglePre;
        break;
    case 1027:
    case 1037:
        target = imgButton_AngleNext;
        break;
    case 1062:
        target = imgMotorBase;
        break;
    case 1065:
    case 1066:
        target = imgRecLmp;
        break;
    case 1079:
    case 1080:
    case 1087:
        target = imgZoomOut;
        break;
    case 1081:
    case 1082:
    case 1088:
        target = imgZoomIn;
        break;
    case 1138:
    case 1139:
    case 1140:
        target = imgButton_PlayBack;
        break;
    case 1191:
    case 1192:
        target = imgButton_Resize;
        break;
    default:
        break;
    }
    // An unknown code, or an index out of range, gets here with no target and changes nothing.
    if (target)
        setPicture(target, number);
}

}  // namespace app::liveview
