/*
 * Computes the two tips of the password sheet from the text alone, keeping no state. Each tip
 * gives its text, whether it is shown as a problem, and whether it lets the sheet confirm.
 */
#include "shell/KVPasswordStrength.h"

#include <QCoreApplication>

namespace {

// The tips share the password sheet's translation context, declared where lupdate can see it.
struct Tip {
    Q_DECLARE_TR_FUNCTIONS(KVPasswordEditWindowController)
};

} // namespace

KVPasswordTip kvPasswordTip(const QString& password) {
    if (password.isEmpty()) return {Tip::tr("6-30位字符，可包含字母、数字、符号"), false, true};
    if (password.size() < 6) return {Tip::tr("您输入的交易密码过短，至少6位"), true, false};
    // Counts the first character: "aaaaaa" gives 6 of 6 and is refused. front() is only reached
    // with at least six characters.
    if (password.count(password.front()) == password.size())
        return {Tip::tr("交易密码不能全为相同字符"), true, false};
    bool digit = false, letter = false, other = false;
    for (const QChar c : password) {
        if (c.isDigit())
            digit = true;
        else if (c.isLetter())
            letter = true;
        else
            other = true;
    }
    // Counts the kinds of character present. "abc123" has letters and digits, which is 2, so
    // medium. The default case can only be 3, because a non-empty password has at least one kind.
    switch (int(digit) + int(letter) + int(other)) {
    case 1:
        return {Tip::tr("弱：试试数字、字母、符号混搭"), false, true};
    case 2:
        return {Tip::tr("中强：试试数字、字母、符号混搭"), false, true};
    default:
        return {Tip::tr("强：请牢记此交易密码"), false, true};
    }
}

KVPasswordTip kvConfirmTip(const QString& password, const QString& confirmation) {
    if (confirmation.isEmpty()) return {Tip::tr("请再次输入交易密码"), false, false};
    // A match shows no text but is ok.
    if (confirmation == password) return {QString(), false, true};
    return {Tip::tr("密码输入不一致"), true, false};
}
