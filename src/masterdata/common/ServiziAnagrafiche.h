#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TTabXForm;

// Entry points the registers borrow from the modules built on them,
// registered by those modules when the library starts: the account ledger
// of the journal. A command whose entry point nobody registered says the
// function is not available.
struct TServiziAnagrafiche {
    // Shows the ledger of the account (modally, when there is one to show).
    std::function<void(QWidget* owner, std::shared_ptr<TTabXForm> hub, const QString& conto)> MostraPartitario;
};
TServiziAnagrafiche& ServiziAnagrafiche();
