// Files family: plain uploads, controlled uploads with their scan status, PDF pages as images.
import { apiRequest, pathSegment } from './client'

export interface UploadedFile {
  url?: string
  file_url?: string
  preview_url?: string
  [field: string]: unknown
}

export interface ControlledUploadedFile {
  file_id: string
  file_name?: string
  original_name?: string
  content_type?: string
  size?: number
  [field: string]: unknown
}

export interface ControlledFileScanStatus {
  scan_status?: string
  status?: string
  [field: string]: unknown
}

export type ControlledUploadScene = 'finance_refund_payment' | 'finance_payable_payment' | 'tour_cost_claim_business'

function form(fields: Record<string, Blob | string>): FormData {
  const data = new FormData()
  for (const [name, value] of Object.entries(fields)) data.append(name, value)
  return data
}

export const filesApi = {
  uploadFile: (file: Blob) => apiRequest<UploadedFile>('files/upload', { method: 'POST', body: form({ file }) }),
  uploadControlledFile: (file: Blob, scene: ControlledUploadScene | string) =>
    apiRequest<ControlledUploadedFile>('files/controlled-upload', { method: 'POST', body: form({ file, scene }) }),
  getControlledFileScanStatus: async (fileId: string) =>
    apiRequest<ControlledFileScanStatus>(`files/controlled/${pathSegment(fileId)}/scan-status`),
  uploadPdfAsImages: (file: Blob) =>
    apiRequest<unknown>('files/upload-pdf-images', { method: 'POST', body: form({ file }) }),
}
