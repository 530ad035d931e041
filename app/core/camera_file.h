#pragma once
// Camera connection files: one INI-style text file per camera in the program
// folder, named lumo<N>.dat, whose first line is the UI text [comment] 1 that
// marks it for the camera list. Every value is read and written one key at a
// time through the profile functions (names match without regard to case).
// Values are written as plain text, never in quotes, as files of the earlier
// program hold them; a quoted value (written by an earlier version of this
// program) reads without its quotes. A value's outer blanks do not survive:
// the CAMERAID padding and TYPE's two blanks read back as empty text, which
// the readers take as they take the padded forms.
//
// Two writers create new files: the plain new-camera wizard writes "ID" (also
// empty) whenever it learned the camera's information and leaves
// "ExternalControl" out unless one was chosen; the external-controller wizard
// never writes "ID" and always writes "ExternalControl" (the text of its
// first list entry when none was chosen). The readers below accept both.

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace app::core::camera_file {

inline constexpr const char* kStem = "lumo";
inline constexpr const char* kExtension = ".dat";
inline constexpr int kNameMaxLength = 40;

// Section and key names as the writers spell them.
inline constexpr const char* kCameraSection = "camera";
inline constexpr const char* kConnectionSection = "connection";
inline constexpr const char* kDialupSection = "dialup";
inline constexpr const char* kAlarmSection = "Alarm";
inline constexpr const char* kStepSection = "step";

// lumo<number>.dat
QString fileName(int number);

// True when `name` can be a camera name: not empty, not "." or "..", at
// most 40 characters, no line break or other control character and none of
// / \ : , ; * ? " < > |.
// A comma would end the name field of the camera index; the others are path
// separators or cannot be part of a recording folder's name.
bool isValidCameraName(const QString& name);
// `text` with every character that isValidCameraName refuses taken out and
// cut to 40 characters: what an entry field keeps of typed or pasted text.
QString cleanCameraName(const QString& text);

// True when `file` is a regular file this program can open for reading.
bool readable(const std::filesystem::path& file);

// One value of the file (255 characters at most, `buffer` less one); the
// empty text when the file, section or key is missing.
QString readValue(const std::filesystem::path& file, const char* section, const char* key, int buffer = 256);
bool writeValue(const std::filesystem::path& file, const char* section, const char* key, const QString& value);

// An alarm flag: on when its number is not 0 ("1" and "-1" alike).
bool alarmFlagOn(const QString& value);

// The chosen external controller program, or empty when none was chosen:
// an empty value and the text of the wizard's first list entry both mean
// none.
QString externalControlName(const QString& value, const QString& firstEntryText);

// The camera type of the file as the camera index shows it: the first two
// characters of TYPE as two digits, "99" when they read as 0 (missing,
// blank, "00", not a number).
QString indexTypeCode(const QString& typeValue);

enum class WriterForm {
    PlainWizard,               // "ID" written when the information is known, even empty
    ExternalControllerWizard,  // no "ID"; "ExternalControl" always
};

struct NewCamera {
    QString name;
    QString address;                     // dotted decimal
    std::optional<int> type;             // nullopt: two blanks
    bool informationKnown = false;       // the camera answered its query
    int version = 0;                     // in tenths, written when informationKnown
    QString id;                          // written as WriterForm says
    QString recordingFolder;
    bool recordOnConnect = false;
    QString externalControl;             // empty: none chosen
    QString externalControlFirstEntry;   // the first list entry's text
    bool dialup = false;
    QString dialupEntry;
    bool autoConnect = false;
};

// Why no file was created: the camera name, the recording folder or another
// value cannot be stored as one line, or the folder takes no new file.
enum class CreateError { BadName, BadFolder, BadValue, NoFreeNumber, CannotCreate };

struct Created {
    std::filesystem::path path;
    int number = 0;
};

// Creates a new camera connection file in `folder`: N starts at
// `fileCount` + 1 and moves on past every name that exists, also one that
// appears between the check and the creation (the file is created
// exclusively, never truncating another). The file is private to the user.
// Its first line is `commentLine`, then the keys in the wizard's order.
struct CreateResult {
    std::optional<Created> created;
    std::optional<CreateError> error;
};
CreateResult createCameraFile(const std::filesystem::path& folder, int fileCount, const QString& commentLine,
                              const NewCamera& camera, WriterForm form);

// The first line of the file without its line ending; nullopt when the file
// cannot be read or is empty.
std::optional<QString> firstLine(const std::filesystem::path& file);

}  // namespace app::core::camera_file
