/****************************************************************************
** Meta object code from reading C++ file 'DBControls.h'
**
** Created by: The Qt Meta Object Compiler version 68 (Qt 6.4.2)
**
** WARNING! All changes made in this file will be lost!
*****************************************************************************/

#include <memory>
#include "../../../src/platform/ui/DBControls.h"
#include <QtGui/qtextcursor.h>
#include <QtCore/qmetatype.h>
#if !defined(Q_MOC_OUTPUT_REVISION)
#error "The header file 'DBControls.h' doesn't include <QObject>."
#elif Q_MOC_OUTPUT_REVISION != 68
#error "This file was generated using the moc from 6.4.2. It"
#error "cannot be used with the include files from this version of Qt."
#error "(The moc has changed too much.)"
#endif

#ifndef Q_CONSTINIT
#define Q_CONSTINIT
#endif

QT_BEGIN_MOC_NAMESPACE
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
namespace {
// The offsets and the two strings lie in one structure, so each string can be found by its
// distance from the start. The array sizes include the closing zero: 12 for the 11 letters of the
// class name, 11 for "fieldValue".
struct qt_meta_stringdata_TDBCheckBox_t {
    uint offsetsAndSizes[4];
    char stringdata0[12];
    char stringdata1[11];
};
// Turns a position among the strings into one from the start of the structure by adding the size
// of the offsets table. With four 4-byte numbers before them, the class name starts at 16 and
// "fieldValue" at 28.
#define QT_MOC_LITERAL(ofs, len) \
    uint(sizeof(qt_meta_stringdata_TDBCheckBox_t::offsetsAndSizes) + ofs), len 
Q_CONSTINIT static const qt_meta_stringdata_TDBCheckBox_t qt_meta_stringdata_TDBCheckBox = {
    {
        QT_MOC_LITERAL(0, 11),  // "TDBCheckBox"
        QT_MOC_LITERAL(12, 10)   // "fieldValue"
    },
    "TDBCheckBox",
    "fieldValue"
};
#undef QT_MOC_LITERAL
} // unnamed namespace

// Numbers read by position. The 14 beside the property count is the index where the property row
// begins, just after the 14 header entries; the 1 opening that row is the index of "fieldValue" in
// the string table.
Q_CONSTINIT static const uint qt_meta_data_TDBCheckBox[] = {

 // content:
      10,       // revision
       0,       // classname
       0,    0, // classinfo
       0,    0, // methods
       1,   14, // properties
       0,    0, // enums/sets
       0,    0, // constructors
       0,       // flags
       0,       // signalCount

 // properties: name, type, flags
       1, QMetaType::QString, 0x00115003, uint(-1), 0,

       0        // eod
};

Q_CONSTINIT const QMetaObject TDBCheckBox::staticMetaObject = { {
    QMetaObject::SuperData::link<QCheckBox::staticMetaObject>(),
    qt_meta_stringdata_TDBCheckBox.offsetsAndSizes,
    qt_meta_data_TDBCheckBox,
    qt_static_metacall,
    nullptr,
    qt_incomplete_metaTypeArray<qt_meta_stringdata_TDBCheckBox_t,
        // property 'fieldValue'
        QtPrivate::TypeAndForceComplete<QString, std::true_type>,
        // Q_OBJECT / Q_GADGET
        QtPrivate::TypeAndForceComplete<TDBCheckBox, std::true_type>
    >,
    nullptr
} };

// Reads or writes the property with local number 0. The first argument points to a QString owned
// by the caller: reading assigns to it, writing passes its content to SetFieldValue. Other numbers
// are ignored.
void TDBCheckBox::qt_static_metacall(QObject *_o, QMetaObject::Call _c, int _id, void **_a)
{
if (_c == QMetaObject::ReadProperty) {
        auto *_t = static_cast<TDBCheckBox *>(_o);
        (void)_t;
        void *_v = _a[0];
        switch (_id) {
        case 0: *reinterpret_cast< QString*>(_v) = _t->FieldValue(); break;
        default: break;
        }
    } else if (_c == QMetaObject::WriteProperty) {
        auto *_t = static_cast<TDBCheckBox *>(_o);
        (void)_t;
        void *_v = _a[0];
        switch (_id) {
        case 0: _t->SetFieldValue(*reinterpret_cast< QString*>(_v)); break;
        default: break;
        }
    } else if (_c == QMetaObject::ResetProperty) {
    } else if (_c == QMetaObject::BindableProperty) {
    }
    (void)_o;
    (void)_id;
    (void)_c;
    (void)_a;
}

const QMetaObject *TDBCheckBox::metaObject() const
{
    return QObject::d_ptr->metaObject ? QObject::d_ptr->dynamicMetaObject() : &staticMetaObject;
}

void *TDBCheckBox::qt_metacast(const char *_clname)
{
    if (!_clname) return nullptr;
    if (!strcmp(_clname, qt_meta_stringdata_TDBCheckBox.stringdata0))
        return static_cast<void*>(this);
    // The cast to the second base may shift the address, so the result must be used as a TDataLink
    // pointer and not as one to the check box.
    if (!strcmp(_clname, "TDataLink"))
        return static_cast< TDataLink*>(this);
    return QCheckBox::qt_metacast(_clname);
}

// The base class takes its own numbers first and leaves the rest counted from zero. A negative
// result means the call is already handled. Here property 0 is served and becomes -1, while 1
// becomes 0, the first property of a derived class. Calls of other kinds pass with their number
// unchanged, since this class adds no methods.
int TDBCheckBox::qt_metacall(QMetaObject::Call _c, int _id, void **_a)
{
    _id = QCheckBox::qt_metacall(_c, _id, _a);
    if (_id < 0)
        return _id;
    if (_c == QMetaObject::ReadProperty || _c == QMetaObject::WriteProperty
            || _c == QMetaObject::ResetProperty || _c == QMetaObject::BindableProperty
            || _c == QMetaObject::RegisterPropertyMetaType) {
        qt_static_metacall(this, _c, _id, _a);
        _id -= 1;
    }
    return _id;
}
QT_WARNING_POP
QT_END_MOC_NAMESPACE
