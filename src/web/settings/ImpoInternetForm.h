#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TDataModuleDocF;
class TTabXForm;

// A radio group whose choice is an item index (-1: none).
class TRadioGroup : public QWidget {
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);
    int ItemIndex() const;
    // Beyond the last item selects the last one, a negative index none.
    void SetItemIndex(int index);
    QButtonGroup* Buttons;
    QGroupBox* Box;
};

// How a setting is kept in TABX.
enum class FormaImpostazione {
    Testo,    // the control's text
    Flag,     // "1"/"0"
    Booleano, // "-1"/"0", empty reads as the key's default
    Indice,   // radio item index as decimal text
    Valori,   // radio item stored as the text of its position in `valori`
    Codice,   // code at the position of the shown description
};

struct ChiaveImpostazione {
    const char* nome;
    bool condivisa;
    FormaImpostazione forma;
    const char* controllo;
    bool predefinito = false; // the state of a boolean key when empty
};

// The web-commerce settings of one user and the shared ones, each kept as
// one TABX row.
class TImpoInternetForm : public QWidget {
public:
    TImpoInternetForm(QWidget* owner, std::shared_ptr<TDataModuleDocF> documents);
    ~TImpoInternetForm() override;

    // Every key in the order the form saves it.
    static const QList<ChiaveImpostazione>& Chiavi();

    void Inizializzazione();
    void CaricaTipiDocumento();
    void CaricaTipiDocumentoCorrisp();
    // Validates and writes every key; false keeps the form open.
    bool Salva();

    // Set by the worker: closing then frees the session it built.
    bool ApertoDaEntryPoint = false;

    template <class T> T* Controllo(const QString& name) const { return findChild<T*>(name); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CostruisciPagine();
    QWidget* CreaControllo(const struct ControlloForm& spec, QWidget* parent);
    QStringList Righe(const QString& sql, const QString& linea = {});
    void RiempiLista(QComboBox* combo, const QStringList& items, bool emptyFirst);
    void CaricaTipi(QComboBox* linea, QComboBox* tipi, bool emptyFirst);
    void CaricaTrasporti();
    void AggiornaVisibilitaModo(bool tutti);
    void OrigineAggregazione();
    void DestinazioneAggregazione();
    void DatiTrasportoDefault();
    void ScegliSuono(QLineEdit* edit);
    void ScegliCartella(QLineEdit* edit);
    void MostraAiuto(int which);
    QString ValoreControllo(const ChiaveImpostazione& key, bool& skip) const;
    void CaricaChiave(const ChiaveImpostazione& key, const QString& value);

    std::shared_ptr<TDataModuleDocF> documents_;
    std::shared_ptr<TTabXForm> hub_;
    QTabBar* tabs_;
    QStackedWidget* pages_;
    QMap<QString, QGroupBox*> groups_;
};
