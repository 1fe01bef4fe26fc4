// The application draft's sensitive fields (a module of its own, so that the request log can
// name them without loading the routes).

/** Draft fields never answered back: group and field. */
export const SENSITIVE_FIELDS: ReadonlyArray<[string, string]> = [
  ['identity_info', 'merchant_name'], ['identity_info', 'license_number'], ['identity_info', 'legal_person_name'],
  ['identity_info', 'legal_person_id_number'], ['identity_info', 'id_card_address'], ['business_info', 'service_phone'],
  ['bank_account_info', 'account_bank'], ['bank_account_info', 'account_name'], ['bank_account_info', 'account_number'],
  ['contact_info', 'contact_name'], ['contact_info', 'contact_id_number'], ['contact_info', 'mobile_phone'], ['contact_info', 'contact_email'],
];
