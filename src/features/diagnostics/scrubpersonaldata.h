#pragma once

#include <QString>
#include <QStringList>

namespace zuvo {

// The names this machine gives its owner and itself, as the system reports
// them: they are personal wherever they stand in a text.
struct MachineNames {
    QString host; // the host name ("ana-laptop"); with any domain after it in a text
    QStringList users; // login names ("ana")
    QStringList people; // real names from the account ("Ana Ruiz")

    // This process's host, its account's login name and real name. Read once.
    static const MachineNames &ofThisMachine();
};

// `text` without the personal data an error text may carry. Percent-encoding
// is decoded first, so encoded addresses and paths are seen as what they are
// (an encoded line break reads as a space), and escaped slashes ("\/",
// "\u002F") and letters of names ("pass\u0077ord") read as what they are. Then one scan, where what one kind takes no
// later kind reads: the app's own resources (qrc:) stay; e-mail addresses
// (any script, local parts as RFC 5322 allows them, quoted local parts,
// fullwidth at signs and dots, bare hosts, address literals) become
// "<email>"; the rest of a Cookie or Set-Cookie header's line "<secret>",
// and of an Authorization or Proxy-Authorization header's after its scheme;
// paths (see PathRule: file: and file-share URLs, absolute, "~", "./" and
// relative paths, drives, shares) "<path>", spaces, commas, colons and
// brackets of names included, or "/home/<user>" and the like for a profile
// folder alone, while the app's words after a name and its source positions
// stay; profile folders elsewhere keep only their placeholder; bearer and
// basic credentials, JSON Web Tokens whose header decodes to a JSON object,
// and the values of secret names ("<secret>"): names whose words include
// secret, token, password, passwd, pwd, passphrase, credential, signature,
// authorization, hmac, otp or contraseña, or key, auth, sig, pass, pin or clave
// joined to another word (api_key, AWSAccessKeyId, smtp_pass), in JSON
// ("refreshToken": "..."), as a name/value pair ({"name": "Set-Cookie",
// "value": ...} in either order), as a parameter (key=...), after a label
// (token: ...) or in a .netrc line ("login u1 password x"), in any letter
// case; a bare key, auth, sig, pass, pin, clave, code, session or sid only as a
// parameter or JSON name ("key: Escape" stays). Also: the body of a private key in its armour
// ("<secret>"); the user and password in a URL ("<user>:<secret>@host");
// the name shown beside an address in angle brackets, quoted, encoded or
// plain ("<name> <<email>>"); IPv6 addresses that point at one machine
// (link-local, with a zone, made from a hardware address: "<ip>"); account
// names in USER=, LOGNAME= and the like, beside a person's ids as id(1)
// writes them ("uid=1000(<user>)", "groups=1000(<group>)") and in a process
// listing's rows. A path inside a JSON string ends at its closing quote;
// versions ("HTTP/1.1", "Qt/6.4.2") and hosts with their ports stay.
// Secrets are found by their shape: a secret name's value after "=", with or
// without spaces and quotes ("db_password = hunter2"); after a label's ":"
// or in a sentence after "is", "was", "es", "era" and their kin ("is now",
// "is set to", "el token de acceso es") only a value-shaped one: quoted, with
// a digit, a mark or an inner capital, or a word that no text of the app
// holds, so the app's own sentences ("The password is only used on your
// device", "no password: there is nothing to remove") and a secret's state
// ("is expired") stay. The well-known token shapes (cloud access keys,
// package registries', mail and chat services' and code-hosting tokens);
// hardware addresses in any notation ("<mac>"); and the machine's own host
// name ("<host>"), login names ("<user>") and real names ("<name>") as
// `names` gives them: apart from letters and digits around them
// ("<host>_backup.tar"), and, when they are also words of the app's texts
// ("page", "pdf"), only where they stand as names (a URL's host, after "@",
// an assignment's or a host or login label's value): the app's own texts
// come out as they went in whatever the machine's names. PDF names ("/DeviceRGB") are no paths, and a
// database's address keeps its host and port.
// Linear in the length of `text`; any thread. The one-argument form reads
// this machine's names.
QString scrubPersonalData(const QString &text, const MachineNames &names);
QString scrubPersonalData(const QString &text);

} // namespace zuvo
