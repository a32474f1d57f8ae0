# Included by ctest once the tests of every test program are known. A test
# that starts a server or other programs keeps more than one core busy: it
# takes that many of ctest's slots (PROCESSORS), so that ctest's load limit
# and -j count the work it really brings; the tests that start many programs
# at once never run beside each other (RESOURCE_LOCK). Tests that run
# programs one after another get a bound that holds on a busy machine.
# Later lines override earlier ones.

get_cmake_property(divirave_variables VARIABLES)
set(divirave_tests "")
foreach(variable IN LISTS divirave_variables)
  if(variable MATCHES "^test_[a-z]+_TESTS$")
    list(APPEND divirave_tests ${${variable}})
  endif()
endforeach()

function(share pattern)
  foreach(test IN LISTS divirave_tests)
    if(test MATCHES "${pattern}")
      set_tests_properties("${test}" PROPERTIES ${ARGN})
    endif()
  endforeach()
endfunction()

# A private server (FTP, HTTP, CUPS) beside the test program.
share("^OrdiniFtpTest\\.|^ZurWebFormTest\\.|HttpClientTest\\.|^PortaleFFWTest\\.|^RicercheTest\\.StampanteInstallata$|StampaSerialeTest|StampaEtichettaTest|StampaSerialeErroriTest"
  PROCESSORS 2)
# A private Firebird server and the programs that share it.
share("^IncassoConcorrenteTest\\.|^PartitaProtocolloConcorrenteTest\\.|^NumerazioneConcorrenteTest\\.|^ApertureTest\\.AggiornamentoUccisoRipreso$|^ProgressiviTest\\.DueProcessiUnaRigaPerArticolo$|^SessioneUccisaTest\\.|^HostServerTest\\.|^AcqOrdiniOrderKillTest\\.|OrdiniWebRegistroInUsoTest\\.|^SegnaliFormTest\\.|ImportConcorrenteTest\\.|AKilledImport|^OrdiniFtpKillTest\\."
  PROCESSORS 3 TIMEOUT 1200)
# Several programs at once, each with its own session.
share("ProtocolliConcorrentiTest\\.|MagazzinoConcorrenteTest\\.|SituazioneConcorrenteTest\\."
  PROCESSORS 4 TIMEOUT 1200)
share("SituazioneConcorrenteTest\\..*(8|16)( |$)"
  PROCESSORS 4 RESOURCE_LOCK ManyPrograms TIMEOUT 1200)
# Twenty host runs one after another, each with the form open on a server.
share("^SegnaliFormTest\\.TheQueryToolStopsCleanlyEveryTime$"
  PROCESSORS 3 TIMEOUT 2400)
