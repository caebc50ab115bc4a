// The device family's class: StdNand with the OTP area reached through the
// family's own commands (or its OTP mode) and the OTP lock as Protect.
#pragma once

#include <cstdint>

#include "algorithm/StdNand.h"

class StdNand_MT29FOTP : public StdNand {
 public:
  StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                   NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo, DEVPARMS_64* parms64, ALGO_TYPE_E algoType,
                   uint64_t dieAvailStart, uint64_t dieImgStart, uint64_t devAvailMax, uint64_t dieAvailEnd,
                   uint64_t dieImgEnd, bool use8BitBadBlockMarking);
  ~StdNand_MT29FOTP() override;

  // The module's algorithm object in a buffer of the service layer's pool;
  // NULL when the pool could not serve it (no host yet to raise to).
  static StdNand_MT29FOTP* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                     StdNandParamsPins* params, NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo,
                                     DEVPARMS_64* parms64, ALGO_TYPE_E algoType, uint64_t dieAvailStart,
                                     uint64_t dieImgStart, uint64_t devAvailMax, uint64_t dieAvailEnd,
                                     uint64_t dieImgEnd, bool use8BitBadBlockMarking);

  int Protect() override;  // locks the OTP area: 0, or 7
  int ProgStatusCheck() override;
  int BlankCheckOTP() override;  // 0, or 3
  int ProgramOTP(ImagePageInfo& info) override;  // 0, or 6
  int VerifyOTP(ImagePageInfo& info) override;   // 0, or 11
  int ReadOTP(ImagePageInfo& info) override;     // ReadOTP(info, false)

  // Added to the table after StdNand's operations.
  virtual int ReadOTP(ImagePageInfo& info, bool all);
  virtual void EnterOTPMode();
  virtual void ExitOTPMode();

  // One command cycle and the address cycles, a row per socket.
  void CmdAddrLatch(uint8_t cmd, const uint32_t dieBlocks[kSockets], uint16_t page, uint16_t column,
                    bool skipColumn);
  // Sockets whose status is not the expected one; a program status that
  // never shows pass is posted as protected OTP pages.
  uint8_t StatusCheck(bool lock);

 protected:
  // The job's command set: true for OTP mode through set features and the
  // ordinary commands, false for the dedicated OTP commands.
  bool OtpModeSelected();
  // The frame around the sector walk of every OTP operation.
  void OtpFrameBegin(bool otpMode);
  void OtpFrameEnd(bool otpMode);
  // The frame around a walk over the window's OTP sectors (all, or only
  // those selected for programming): visit(otpMode, i, rec, data, words,
  // &switchedOff) for each while it returns 0; a sector without a place
  // ends the walk with failCode. The result: 0, or the code that ended it.
  template <class Visit>
  int OtpWindowWalk(ImagePageInfo& info, bool all, int failCode, Visit visit);
  // Status poll of StatusCheck without its event-log line.
  uint8_t StatusWait(bool lock);
  // Read command of a sector and the fixed wait for its data.
  void OtpReadStart(bool otpMode, const NAND_OTP_SECTOR& rec);

  // Whether every socket took OTP mode, by reading the feature back. A
  // socket that did not would write the main array: it is reported and left
  // out of the pass (its bit added to *switchedOff when this call switched
  // it off).
  enum OtpModeCheck { OTP_MODE_GO_ON, OTP_MODE_STOP, OTP_MODE_NO_SOCKET };
  OtpModeCheck OtpModeConfirm(DEV_OP_E op, uint8_t* switchedOff);
  // Sockets OtpModeConfirm switched off take part again.
  void OtpModeSocketsRestore(uint8_t switchedOff);
};
