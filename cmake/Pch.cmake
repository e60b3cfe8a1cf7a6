# Precompiled headers. Parsing the Qt headers (and GoogleTest's, in the
# tests) is most of the compile time of a translation unit here: the sets
# below are compiled once by an owner target and reused by the targets of
# its kind, which is valid only where a user's compile definitions hold all
# of the owner's (GCC checks it, and with -Winvalid-pch says so; a PCH it
# cannot use is skipped and the headers are read as usual).
#   pelvan_pch(<owner> <set> [<user>...])   <set>: CORE or WIDGETS
#   pelvan_pch_reuse(<user> <owner>)
option(PELVAN_PCH "Precompile the Qt and GoogleTest headers" ON)

set(PELVAN_PCH_CORE
  <algorithm> <atomic> <functional> <map> <memory> <mutex> <string> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QMutex> <QObject> <QString> <QStringList> <QThread> <QTimer>)
set(PELVAN_PCH_WIDGETS ${PELVAN_PCH_CORE}
  <QApplication> <QComboBox> <QDialog> <QFrame> <QGroupBox> <QImage> <QLabel>
  <QLineEdit> <QListWidget> <QPainter> <QPixmap> <QPointer> <QPushButton>
  <QStackedWidget> <QTreeWidget> <QWidget>)
set(PELVAN_PCH_TESTS ${PELVAN_PCH_WIDGETS} <gtest/gtest.h>)

function(pelvan_pch_reuse user owner)
  if(PELVAN_PCH)
    target_precompile_headers(${user} REUSE_FROM ${owner})
  endif()
endfunction()

function(pelvan_pch owner set)
  if(NOT PELVAN_PCH)
    return()
  endif()
  set(_headers)
  foreach(_h ${PELVAN_PCH_${set}})
    list(APPEND _headers "$<$<COMPILE_LANGUAGE:CXX>:${_h}>")
  endforeach()
  target_precompile_headers(${owner} PRIVATE ${_headers})
  foreach(_user ${ARGN})
    pelvan_pch_reuse(${_user} ${owner})
  endforeach()
endfunction()
