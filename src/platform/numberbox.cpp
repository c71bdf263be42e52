/*
 * Installs on a line edit a validator that strips every character except ASCII digits, "-" and "."
 * and always reports the rest as Acceptable, moving the cursor back by one for each character
 * removed before it.
 */
#include "platform/numberbox.h"

#include <QLineEdit>
#include <QValidator>

namespace platform {

namespace {

class NumberCharacters : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                || c == QLatin1Char('.')) {
                kept.append(c);
            } else if (i < pos) {
                // Only removals before the cursor shift it: for "1a23" with pos 3, the "a" drops
                // newPos to 2, which is still just after the "2" in "123".
                --newPos;
            }
        }
        input = kept;
        pos = newPos;
        return Acceptable;
    }
};

} // namespace

void makeNumberBox(QLineEdit *box)
{
    box->setValidator(new NumberCharacters(box));
}

} // namespace platform
