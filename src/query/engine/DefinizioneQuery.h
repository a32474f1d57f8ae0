#pragma once

#include <QString>
#include <vector>

// One row of a query definition (the field list of the query tool): the
// field, linked table or marker it stands for ("Nome"), its kind ("Mostra")
// and the user's condition, formula, join mode or link field ("Condizione").
struct RigaQuery {
    int Numero = 0; // 1 for the first row, always equal to the row's position
    QString Nome;
    int Mostra = 1;
    QString Condizione;
};

// Kinds of a row ("Mostra").
namespace TipoRiga {
constexpr int CampoNascosto = 0;
constexpr int CampoMostrato = 1;
constexpr int TestataRightJoin = 3;
constexpr int MarcaQueryCollegata = 4;   // "QUERY SUCCESSIVA" / "QUERY PRECEDENTE"
constexpr int CampoMostratoUnione5 = 5;  // read like kind 6
constexpr int CampoMostratoUnione = 6;   // shown field of the first union block
constexpr int RigaBlocco = 7;            // "QUERY BLOCCATA": ends a block
constexpr int Collegamento = 8;          // link row of the linked table above it
constexpr int TestataLeftJoin = 9;
} // namespace TipoRiga

// Names of the marker rows.
inline const QString NomeMarcaSuccessiva = QStringLiteral("QUERY SUCCESSIVA");
inline const QString NomeMarcaPrecedente = QStringLiteral("QUERY PRECEDENTE");
inline const QString NomeRigaBlocco = QStringLiteral("QUERY BLOCCATA");

using DefinizioneQuery = std::vector<RigaQuery>;

// Shown in the answer (kinds 1, 5 and 6).
inline bool CampoMostrato(int mostra)
{
    return mostra == TipoRiga::CampoMostrato || mostra == TipoRiga::CampoMostratoUnione5
        || mostra == TipoRiga::CampoMostratoUnione;
}

// A field row of any kind (0, 1, 5, 6).
inline bool RigaCampo(int mostra)
{
    return mostra == TipoRiga::CampoNascosto || CampoMostrato(mostra);
}

inline bool TestataTabella(int mostra)
{
    return mostra == TipoRiga::TestataLeftJoin || mostra == TipoRiga::TestataRightJoin;
}

// A name belongs to a linked table when its second character is "." ("A.CODICE").
inline bool NomeQualificato(const QString& nome)
{
    return nome.size() > 1 && nome[1] == u'.';
}
